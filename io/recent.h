// io/recent.h: the files read last, for the Load menu's "recent files": at most RECENT_FILES,
// the newest first, kept in $XDG_CONFIG_HOME/orvalis/recent (~/.config/orvalis/recent) as
// lines "OPTION<TAB>ABSOLUTE-PATH", OPTION being the file type's command-line option.
#pragma once

#include <string>
#include <vector>

#define RECENT_FILES 10

struct RecentFile {
    std::string option; // "-gau", "-dxyz" ...
    std::string path;   // absolute
};

// The list file's path ("" when neither XDG_CONFIG_HOME nor HOME is set).
std::string recent_list_path(void);
// The list as stored; entries whose option no file type has are left out.
std::vector<RecentFile> recent_files(void);
// Puts the file just read with load code `code` (and the XYZ column order `xyz_format`) at
// the top of the list, dropping an older entry of the same path and the eleventh; the list is
// written to a temporary file renamed over the old one. 0 when it could not be written (the
// list stays as it was; reading files goes on regardless).
int remember_recent_file(int code, int xyz_format, const char *path);
// The load code and XYZ column order of an entry; 0 when its option is unknown.
int recent_file_code(const RecentFile &file, int *xyz_format);
