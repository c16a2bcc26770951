/*
 * Shows the bundled licence texts as a scrollable page: a heading, the program version, then one
 * collapsible tile for each entry of a fixed list. Each tile holds a hidden read-only text box.
 * The first tap on a tile reads that entry's resource into the box, and every tap shows or hides
 * it. Licence texts are therefore read only for the tiles the user opens.
 */
#include "screens/settings/LicencesScreen.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "services/locale/L.h"
#include "widgets/kit/controls/ClearScroll.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/text/Label.h"
#include "widgets/settings/SettingsParts.h"
#include "widgets/settings/SettingsStyle.h"
#include "widgets/settings/TapPanel.h"

const QList<LicencesScreen::Entry>& LicencesScreen::entries()
{
    // A function-local static, so the list is built once, on the first call, and later calls
    // return that same list. Its order is the order of the tiles on the page.
    static const QList<Entry> list{
        {QStringLiteral("Qt"), QStringLiteral(":/licenses/qt.txt")},
        {QStringLiteral("libmpv"), QStringLiteral(":/licenses/mpv.txt")},
        {QStringLiteral("TagLib"), QStringLiteral(":/licenses/taglib.txt")},
        {QStringLiteral("QCoro"), QStringLiteral(":/licenses/qcoro.txt")},
        {QStringLiteral("SQLite"), QStringLiteral(":/licenses/sqlite.txt")},
        {QStringLiteral("QtKeychain"), QStringLiteral(":/licenses/qtkeychain.txt")},
        {QStringLiteral("Material Icons"), QStringLiteral(":/licenses/material-icons.txt")},
        {QStringLiteral("Noto Sans"), QStringLiteral(":/licenses/noto.txt")},
    };
    return list;
}

QString LicencesScreen::licenceText(const Entry& entry)
{
    QFile file(entry.resource);
    // A resource that is missing or cannot be opened gives an empty string rather than an error.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // The whole resource is decoded as UTF-8 in one read.
    return QString::fromUtf8(file.readAll());
}

LicencesScreen::LicencesScreen(QString appVersion, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("licencesScreen"));
    // The page is a margin-free scroll area. Inside it a holder row carries one column capped at
    // the settings content width, so wide windows do not stretch the cards.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    ClearScroll::prepare(scroll);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    outer->addWidget(scroll);
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    auto* column = new QWidget(holder);
    column->setMaximumWidth(SettingsStyle::contentMaxWidth);
    row->addWidget(column);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(
        SettingsStyle::pagePadding, 16, SettingsStyle::pagePadding, SettingsStyle::contentBottomSpace);
    layout->setSpacing(SettingsStyle::cardGap);
    layout->addWidget(Kit::label(L::of(this, Texts::licenses), SettingsStyle::headingPx + 4, Qt::white, 700, column));
    // The product and version are the same in every language.
    layout->addWidget(Kit::label(QStringLiteral("Tavix Music ") + appVersion, SettingsStyle::textPx,
        QColor::fromRgba(SettingsStyle::subtitleColor), 400, column));
    for (const Entry& entry : entries()) {
        auto* tile = new TapPanel(column);
        tile->setObjectName(QStringLiteral("licence_") + entry.name);
        tile->setRadius(SettingsStyle::cardRadius);
        auto* tileLayout = new QVBoxLayout(tile);
        tileLayout->setContentsMargins(16, 12, 16, 12);
        auto* head = new QHBoxLayout;
        head->addWidget(Kit::label(entry.name, SettingsStyle::textPx + 1, Qt::white, 700, tile), 1);
        head->addWidget(SettingsParts::iconTile(
            Icons::expandMore, QColor::fromRgba(SettingsStyle::greyColor), 0.0, 22, 20, false, tile));
        tileLayout->addLayout(head);
        auto* body = new QPlainTextEdit(tile);
        body->setObjectName(QStringLiteral("licenceText"));
        body->setReadOnly(true);
        body->setMinimumHeight(260);
        body->setStyleSheet(QStringLiteral("QPlainTextEdit { color: #CCCCCC; background: rgba(0,0,0,60); border: none;"
                                           " border-radius: 8px; font-family: monospace; font-size: 11px; }"));
        // Hidden until tapped, so each closed tile shows only its name row.
        body->hide();
        tileLayout->addWidget(body);
        // A copy of the entry for the lambda, so the handler keeps its own name and resource.
        const Entry shown = entry;
        // Connected with body as the context, so the handler is dropped together with the text
        // box.
        connect(tile, &TapPanel::tapped, body, [body, shown] {
            // Loads the text only while the box is still empty. An entry whose resource gives no
            // text stays empty, so it is read again on every tap.
            if (body->document()->isEmpty())
                body->setPlainText(licenceText(shown));
            body->setVisible(!body->isVisible());
        });
        layout->addWidget(tile);
    }
    // The stretch pushes the tiles to the top when they are shorter than the view.
    layout->addStretch(1);
    ClearScroll::setContent(scroll, holder);
}
