/*
 * Builds and shows the notice about the preferences file. StoreNoticeFacts::of reads the
 * moved-aside path and the in-memory flag from the store; storeNoticeDialog turns facts into a
 * titled dialog with up to two paragraphs and one close button; showStoreNotice puts that dialog
 * over a widget and waits for it to close.
 */
#include "screens/onboarding/StoreNotice.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "services/locale/L.h"
#include "services/store/PreferencesStore.h"
#include "widgets/kit/overlays/DialogContent.h"
#include "widgets/kit/overlays/Overlays.h"
#include "widgets/kit/text/Label.h"

StoreNoticeFacts StoreNoticeFacts::of(const PreferencesStore& store)
{
    // The path is converted to native separators here, so the dialog shows it in the platform's
    // own form.
    return {QDir::toNativeSeparators(store.movedAsidePath()), store.inMemoryOnly()};
}

DialogContent* storeNoticeDialog(const QWidget* context, const StoreNoticeFacts& facts)
{
    // Any non-empty moved-aside path picks the moved title, even when the unsaved flag is set as
    // well.
    const bool moved = !facts.movedAside.isEmpty();
    auto* dialog = new DialogContent(L::of(context, moved ? Texts::store_moved_title : Texts::store_unsaved_title));
    dialog->setObjectName(QStringLiteral("storeNotice"));
    const auto paragraph = [dialog](const QString& text, const QString& name) {
        QLabel* label = Kit::label(text, 15, QColor::fromRgba(0xFFCCCCCC), 400, dialog);
        label->setObjectName(name);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        dialog->body()->addWidget(label);
    };
    // The path reads left to right as one piece, also inside a right-to-left text.
    if (moved)
        paragraph(L::of(context, Texts::store_moved_body,
                      {{QStringLiteral("path"), QChar(0x2066) + facts.movedAside + QChar(0x2069)}}),
            QStringLiteral("storeMovedText"));
    // Unsaved and refused never both get a paragraph: refused text is added only when unsaved is
    // false. Moved plus unsaved therefore gives two paragraphs.
    if (facts.unsaved)
        paragraph(L::of(context, Texts::store_unsaved_body), QStringLiteral("storeUnsavedText"));
    else if (facts.refused)
        paragraph(L::of(context, Texts::store_refused_body), QStringLiteral("storeRefusedText"));
    QPushButton* close = dialog->addButton(L::of(context, Texts::close), true);
    close->setObjectName(QStringLiteral("storeNoticeClose"));
    // Clicking the one button is the only close path this function wires up.
    QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { Overlays::close(dialog, true); });
    return dialog;
}

QCoro::Task<> showStoreNotice(QPointer<QWidget> context, StoreNoticeFacts facts)
{
    // A context that has been destroyed (the QPointer is then null), or facts with nothing to say,
    // shows nothing. refusedInRun() always passes, because it sets refused.
    if (!context || !facts.any())
        co_return;
    Completion closed = Overlays::dialog(context, storeNoticeDialog(context, facts));
    co_await closed;
}
