// How failures travel: a step that cannot go on returns a Status with the
// message the program ends with, up to the one place that prints it, releases
// what was acquired and exits.
#pragma once
#include <string>
#include <utility>

// Exit codes of the viewer.
constexpr int exit_ok = 0;
constexpr int exit_failure = 20;

class [[nodiscard]] Status {
public:
    Status() = default;
    // A failure with its message as it is printed (with its own line feed
    // where it has one) and the exit code.
    static Status failure(std::string message, int exit_code = exit_failure) {
        Status status;
        status.failed_ = true;
        status.message_ = std::move(message);
        status.exit_code_ = exit_code;
        return status;
    }
    // One more line for standard error that says why, in the user's terms
    // (the file name and the system's reason); the message itself stays as it
    // is documented.
    Status&& with_detail(std::string detail) && {
        detail_ = std::move(detail);
        return std::move(*this);
    }

    bool failed() const { return failed_; }
    const std::string& message() const { return message_; }
    int exit_code() const { return exit_code_; }
    const std::string& detail() const { return detail_; }

private:
    bool failed_ = false;
    std::string message_;
    int exit_code_ = exit_ok;
    std::string detail_;
};
