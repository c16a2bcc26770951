#pragma once

class EqualizerService;
class QObject;
struct ScreenContext;

// The equalizer the player's catalogue screens use: the fixture's, else one on the fixture's
// store owned by `owner`.
EqualizerService* equalizerFor(ScreenContext& context, QObject* owner);
