#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>

class DialogContent;
class PreferencesStore;
class QWidget;

// What the start has to say about the preferences file: where a broken one was moved, and
// that changes of this run cannot be saved while the file cannot be written; or, later in the
// run, that a change was refused.
struct StoreNoticeFacts {
    QString movedAside; // the file that keeps the old data, or empty
    bool unsaved = false;
    bool refused = false; // a change of this run could not be written

    static StoreNoticeFacts of(const PreferencesStore& store);
    // What to say when the store refuses a change during the run.
    static StoreNoticeFacts refusedInRun() { return {QString(), false, true}; }
    bool any() const { return unsaved || refused || !movedAside.isEmpty(); }
};

// The dialog that says it, with one button that closes it.
DialogContent* storeNoticeDialog(const QWidget* context, const StoreNoticeFacts& facts);

// Shows the dialog over `context` once and waits for it; nothing when there is nothing to say.
QCoro::Task<> showStoreNotice(QPointer<QWidget> context, StoreNoticeFacts facts);
