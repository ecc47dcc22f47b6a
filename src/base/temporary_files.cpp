#include "base/temporary_files.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>

namespace {

// A slot is taken with a compare-exchange, filled, then published; the
// handler reads only published slots, so it never sees half a name.
enum SlotState : int { slot_free, slot_filling, slot_published };

struct Slot {
    std::atomic<int> state{slot_free};
    char path[PATH_MAX];
};

constexpr int slot_count = 32;
Slot slots[slot_count];

constexpr int ending_signals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,
                                  SIGALRM, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR};

extern "C" void remove_and_end(int signal) {
    remove_temporaries_now();
    // The default action, with the signal unblocked again: the program ends
    // as the signal would have ended it, and its parent sees that.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
    _exit(128 + signal);
}

}  // namespace

void remember_temporary(const std::string& path) {
    if (path.size() >= PATH_MAX) return;
    for (Slot& slot : slots) {
        int expected = slot_free;
        if (!slot.state.compare_exchange_strong(expected, slot_filling, std::memory_order_acquire)) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.state.store(slot_published, std::memory_order_release);
        return;
    }
}

void forget_temporary(const std::string& path) {
    for (Slot& slot : slots) {
        if (slot.state.load(std::memory_order_acquire) != slot_published) continue;
        if (std::strcmp(slot.path, path.c_str()) != 0) continue;
        slot.state.store(slot_free, std::memory_order_release);
        return;
    }
}

void remove_temporaries_now() {
    for (Slot& slot : slots)
        if (slot.state.load(std::memory_order_acquire) == slot_published) unlink(slot.path);
}

void guard_temporaries_against_signals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    sigaction(SIGXFSZ, &ignore, nullptr);

    struct sigaction remove {};
    remove.sa_handler = remove_and_end;
    sigemptyset(&remove.sa_mask);
    for (int signal : ending_signals) sigaddset(&remove.sa_mask, signal);
    for (int signal : ending_signals) {
        struct sigaction previous {};
        if (sigaction(signal, nullptr, &previous) != 0) continue;
        // One the caller (nohup, a shell's trap '' ...) ignores stays ignored.
        if (previous.sa_handler == SIG_IGN) continue;
        sigaction(signal, &remove, nullptr);
    }
}
