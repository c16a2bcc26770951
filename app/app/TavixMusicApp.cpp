/*
 * Keeps the theme, handler and equalizer pointers it is given and names itself tavixApp. It never
 * deletes them.
 */
#include "app/TavixMusicApp.h"

TavixMusicApp::TavixMusicApp(ThemeController* theme, SongAudioHandler* handler, EqualizerService* equalizer,
    QWidget* parent)
    : QWidget(parent), m_theme(theme), m_handler(handler), m_equalizer(equalizer)
{
    setObjectName(QStringLiteral("tavixApp"));
}

TavixMusicApp::~TavixMusicApp() = default;
