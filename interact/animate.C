// interact/animate.C: the idle callbacks of the two animations. Each tick computes in
// interact/animate_math.C and ends with a redisplay of the main window; a run that ends by
// itself (a single playback at its end, a vibration whose molecule went) removes its own idle
// function and tells the dialogs through `animation_hooks`.
#include "interact/animate.h"

#include "core/view_hooks.h"
#include "interact/animate_math.h"
#include "interact/manipulate.h"
#include "render/window.h"

#include <GL/glut.h>

AnimationHooks animation_hooks = {nullptr, nullptr};

static void select_main_window(void)
{
    if (mainwin > 0)
        glutSetWindow(mainwin);
}

void (*animation_idle(void))(void)
{
    if (vibrating)
        return idle_freq;
    if (playing)
        return idle_coord;
    return nullptr;
}

void update_animation_idle(void)
{
    void (*idle)(void) = animation_idle();
    if (!idle && spinning)
        idle = idle_spin;
    set_idle_function(idle);
}

void idle_freq(void)
{
    if (!vibration_tick()) {
        stop_vibration();
        select_main_window();
        update_animation_idle();
        if (animation_hooks.vibration_ended)
            animation_hooks.vibration_ended();
        post_redisplay();
        return;
    }
    select_main_window();
    post_redisplay();
}

void idle_coord(void)
{
    const int running = playback_tick();
    if (!running) {
        select_main_window();
        update_animation_idle();
    }
    if (animation_hooks.playback_shown)
        animation_hooks.playback_shown(!running);
    select_main_window();
    post_redisplay();
}
