// The application's own commands: the ones its permission manifest covers and its
// pages may call under their bare names.
#pragma once

#include <array>
#include <string_view>

namespace lumvo::manifest {

inline constexpr std::array<std::string_view, 20> APP_COMMANDS = {
    "lumvo_app_ready",
    "lumvo_gate_open",
    "lumvo_gate_show",
    "lumvo_open_app_window",
    "lumvo_open_window",
    "lumvo_signin_forget",
    "lumvo_signin_forget_here",
    "lumvo_signin_mint",
    "lumvo_signin_share",
    "lumvo_signin_state",
    "lumvo_update_begin",
    "lumvo_update_chunk",
    "lumvo_update_install",
    "lumvo_window_ctl",
    "tts_available",
    "tts_speak",
    "tts_stop",
    "wexa_devtools",
    "wexa_private_window",
    "wexa_set_options",
};

}  // namespace lumvo::manifest
