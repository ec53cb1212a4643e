// io/recent.C: the list of recently read files.
#include "io/recent.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "io/readers.h"

std::string recent_list_path(void)
{
    const char *config = getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return std::string(config) + "/orvalis/recent";
    const char *home = getenv("HOME");
    if (home && home[0])
        return std::string(home) + "/.config/orvalis/recent";
    return "";
}

// The option of `code` whose XYZ column order is `xyz_format` (the first option of the row
// when none sets one), "" when no file type has the code.
static std::string option_of(int code, int xyz_format)
{
    const FileType *type = find_file_type(code);
    if (!type)
        return "";
    const char *chosen = nullptr;
    for (const FileTypeOption &o : type->options) {
        if (!o.names)
            continue;
        if (!chosen || (o.xyz_format >= 0 && o.xyz_format == xyz_format)) {
            chosen = o.names;
            if (o.xyz_format >= 0 && o.xyz_format == xyz_format)
                break;
        }
    }
    if (!chosen)
        return "";
    std::string names = chosen;
    return names.substr(0, names.find(','));
}

int recent_file_code(const RecentFile &file, int *xyz_format)
{
    int format = -1;
    int code = load_code_for_option(file.option.c_str(), &format);
    if (xyz_format)
        *xyz_format = format;
    return code;
}

std::vector<RecentFile> recent_files(void)
{
    std::vector<RecentFile> list;
    const std::string path = recent_list_path();
    FILE *f = path.empty() ? nullptr : fopen(path.c_str(), "r");
    if (!f)
        return list;
    char line[PATH_MAX + 64];
    while (list.size() < RECENT_FILES && fgets(line, sizeof line, f)) {
        line[strcspn(line, "\r\n")] = '\0';
        char *tab = strchr(line, '\t');
        if (!tab || tab[1] != '/')
            continue;
        *tab = '\0';
        RecentFile entry{line, tab + 1};
        if (recent_file_code(entry, nullptr))
            list.push_back(entry);
    }
    fclose(f);
    return list;
}

// mkdir -p of the list's directory.
static int make_directories(const std::string &file)
{
    for (size_t at = 1; (at = file.find('/', at)) != std::string::npos; at++) {
        const std::string dir = file.substr(0, at);
        if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
            return 0;
    }
    return 1;
}

int remember_recent_file(int code, int xyz_format, const char *path)
{
    const std::string option = option_of(code, xyz_format), list_path = recent_list_path();
    char absolute[PATH_MAX];
    if (option.empty() || list_path.empty() || !path || !realpath(path, absolute) ||
        strchr(absolute, '\n') || strchr(absolute, '\t'))
        return 0;
    std::vector<RecentFile> list = recent_files();
    std::vector<RecentFile> updated{{option, absolute}};
    for (const RecentFile &r : list)
        if (r.path != absolute && updated.size() < RECENT_FILES)
            updated.push_back(r);
    if (!make_directories(list_path))
        return 0;
    const std::string temporary = list_path + ".new";
    FILE *f = fopen(temporary.c_str(), "w");
    if (!f)
        return 0;
    int ok = 1;
    for (const RecentFile &r : updated)
        ok &= fprintf(f, "%s\t%s\n", r.option.c_str(), r.path.c_str()) > 0;
    ok &= fclose(f) == 0;
    if (!ok || rename(temporary.c_str(), list_path.c_str()) != 0) {
        remove(temporary.c_str());
        return 0;
    }
    return 1;
}
