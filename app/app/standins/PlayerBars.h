/*
 * Three empty widgets for the player areas. Each constructor keeps none of its services or
 * callbacks and sets an object name that style sheets can match; PlayerBar and NowPlayingBar also
 * fix their height, so layouts keep room for the bar.
 */
#pragma once

#include <QWidget>
#include <functional>

class DesktopIntegration;
class EqualizerService;
class PlayerService;
class SettingsService;

// Stand-ins until the player bars are built: empty bars of their height.
class PlayerBar : public QWidget {
public:
    PlayerBar(PlayerService*, EqualizerService*, SettingsService*, std::function<void(bool lyrics)> onOpen,
        std::function<void()> onMini, QWidget* parent = nullptr)
        : QWidget(parent)
    {
        Q_UNUSED(onOpen);
        Q_UNUSED(onMini);
        setObjectName(QStringLiteral("playerBar"));
        // 84 px here against 64 px for NowPlayingBar; the mini view has no fixed height.
        setFixedHeight(84);
    }
};

class NowPlayingBar : public QWidget {
public:
    NowPlayingBar(PlayerService*, std::function<void()> onOpen, QWidget* parent = nullptr) : QWidget(parent)
    {
        Q_UNUSED(onOpen);
        setObjectName(QStringLiteral("nowPlayingBar"));
        setFixedHeight(64);
    }
};

class MiniPlayerView : public QWidget {
public:
    MiniPlayerView(PlayerService*, DesktopIntegration*, QWidget* parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("miniPlayerView"));
    }
};
