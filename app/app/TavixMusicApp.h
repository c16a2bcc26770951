#pragma once

#include <QWidget>

class EqualizerService;
class SongAudioHandler;
class ThemeController;

// The root view: owns the long-lived services, hands them down to the screens and draws the
// application frame around the page stack.
class TavixMusicApp : public QWidget {
    Q_OBJECT
public:
    TavixMusicApp(ThemeController* theme, SongAudioHandler* handler, EqualizerService* equalizer,
        QWidget* parent = nullptr);
    ~TavixMusicApp() override;

    ThemeController* theme() const { return m_theme; }
    SongAudioHandler* handler() const { return m_handler; }
    EqualizerService* equalizer() const { return m_equalizer; }

private:
    ThemeController* m_theme;
    SongAudioHandler* m_handler;
    EqualizerService* m_equalizer;
};
