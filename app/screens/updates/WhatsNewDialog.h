#pragma once

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include "services/updates/ReleaseNotes.h"

// After an update, once: the notes of the versions installed since the last run, newest first.
class WhatsNewDialog : public QWidget {
    Q_OBJECT
public:
    WhatsNewDialog(const QList<ReleaseNotes>& notes, const QString& language, QWidget* parent = nullptr);

    static constexpr int contentWidth = 460;
    static constexpr int contentMaxHeight = 360;

private:
    QWidget* header(const QList<ReleaseNotes>& notes, const QString& language, const QColor& accent);
};

// Stores the running version `current` as the last one seen and, when it is newer than the one
// stored before, shows the notes of the versions in between over `context` (while it is still
// shown). Never fails.
QCoro::Task<> showWhatsNewIfUpdated(QWidget* context, ReleaseNotes::Sources sources, QString current);
