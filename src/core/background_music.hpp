// Keeps the music object alive across every scene load, so the music plays on through all
// stages. It does not look for an older copy: the scene holding it is loaded once a run.
#pragma once

#include "platform/runtime/component.hpp"

class BackgroundMusic : public candy::Component {
public:
    static constexpr const char* kTypeName = "BgSoundScript";

    void on_start() override;
};
