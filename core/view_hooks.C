// core/view_hooks.C: the hook table and its headless defaults.
// Every message also goes to an in-memory record that tests and orvalis-cli read;
// ORVALIS_ECHO_LOG=1 echoes log lines on standard output (the GUI tests read them).
#include "core/view_hooks.h"

#include <cstdio>

static std::vector<RecordedMessage> record;

static void headless_infobox(const char *text) { fprintf(stderr, "%s\n", text); }
static void headless_nothing(void) {}
static void headless_note(const char *) {}
static void headless_timer(unsigned int, void (*callback)(int), int value) { callback(value); }

static const ViewHooks headless = {
    headless_infobox, headless_nothing, headless_note,    headless_nothing, headless_nothing,
    headless_timer,   headless_nothing, headless_nothing, headless_nothing, headless_nothing};

ViewHooks view_hooks = headless;

void reset_view_hooks(void) { view_hooks = headless; }

static void remember(char channel, const char *text)
{
    if (record.size() < 100000)
        record.push_back({channel, text ? text : ""});
}

void showinfobox(const char *text)
{
    remember('i', text);
    view_hooks.showinfobox(text ? text : "");
}

void hideinfobox(void) { view_hooks.hideinfobox(); }

void green_note(const char *text)
{
    remember('g', text);
    view_hooks.green_note(text ? text : "");
}

void update_logs(void) { view_hooks.update_logs(); }
void post_redisplay(void) { view_hooks.post_redisplay(); }
void refresh_panels(void) { view_hooks.refresh_panels(); }

void start_timer(unsigned int msecs, void (*callback)(int), int value)
{
    view_hooks.start_timer(msecs, callback, value);
}

void record_log_line(const char *text) { remember('l', text); }

const std::vector<RecordedMessage> &recorded_messages(void) { return record; }

std::vector<std::string> recorded(char channel)
{
    std::vector<std::string> lines;
    for (const RecordedMessage &m : record)
        if (m.channel == channel)
            lines.push_back(m.text);
    return lines;
}

void clear_recorded_messages(void) { record.clear(); }
