// The driver of a build without a mesh importer (the browser page): no
// foreign file is read, and the reason names what the file is.
#include "base/read_file.h"
#include "import/file_kind.h"
#include "import/import.h"

namespace mesh_import {

bool foreign_formats_read() { return false; }

Imported import_foreign(const std::string& path, const Settings& settings, Watcher& watcher) {
    (void)settings, (void)watcher;
    Imported result;
    OpenFile file;
    Status opened = open_for_reading(path, file);
    if (opened.failed()) {
        result.reason = "cannot read " + path + ": " + opened.message();
        return result;
    }
    std::string head(kind_head_bytes, '\0');
    head.resize(std::fread(head.data(), 1, head.size(), file.get()));
    result.reason = path + ": " + unread_format_reason(head, path);
    return result;
}

}  // namespace mesh_import
