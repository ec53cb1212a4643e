// core/view_hooks.h: how model code makes the windows react without calling up into them.
// The GUI installs its functions in `view_hooks` at start-up; until then (tests, orvalis-cli)
// the headless defaults record every message in order and write information-box texts to the
// error stream. A hook does nothing while its window is closed, so callers never ask.
#pragma once

#include <string>
#include <vector>

struct ViewHooks {
    void (*showinfobox)(const char *text);
    void (*hideinfobox)(void);
    void (*green_note)(const char *text);
    void (*update_logs)(void);
    void (*post_redisplay)(void);
    void (*start_timer)(unsigned int msecs, void (*callback)(int), int value);
    void (*reset_view)(void);           // view half of reset(): load the identity model-view
    void (*refresh_panels)(void);       // panels that show data of the current molecule
    void (*recent_files_changed)(void); // the Load menu's recent files
    void (*trajectory_read)(void);      // trajectory (-mxyz, -mpdb, models, frames) read
};

extern ViewHooks view_hooks;

// The information box: up to five lines split at "\n" (ui/ draws it).
void showinfobox(const char *text);
void hideinfobox(void);
// A transient status word in the interface window, drawn at once.
void green_note(const char *text);
// Redraw the log window now.
void update_logs(void);
// Ask for a redraw of the main window.
void post_redisplay(void);
// One-shot timer; headless, the callback runs at once.
void start_timer(unsigned int msecs, void (*callback)(int), int value);
void refresh_panels(void);

// Everything shown so far, in order: log lines and information-box texts.
struct RecordedMessage {
    char channel; // 'l' log, 'i' information box, 'g' green note
    std::string text;
};
const std::vector<RecordedMessage> &recorded_messages(void);
std::vector<std::string> recorded(char channel);
void clear_recorded_messages(void);
void reset_view_hooks(void); // the headless defaults
