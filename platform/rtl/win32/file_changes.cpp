// The watch on files, not yet made on Windows: it watches nothing, says no
// trouble and never tells of a change, so a viewer here does not reload a
// pair that another program writes. ReadDirectoryChangesW on each pair's
// folder is what it will use.
#include "rtl/file_changes.h"

namespace host {

FileChanges::FileChanges(AddWatch add_watch) : add_watch_(add_watch), fd_(-1) {}

FileChanges::~FileChanges() = default;

int FileChanges::Descriptor() const { return fd_; }

void FileChanges::Watch(const std::vector<std::string>& paths) { paths_ = paths; }

bool FileChanges::TakeChanges() { return false; }

} // namespace host
