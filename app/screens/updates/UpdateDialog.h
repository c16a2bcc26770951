#pragma once

#include <QString>
#include <QWidget>
#include <optional>

#include "services/updates/UpdateInfo.h"

class QPushButton;

// The offer of a newer version: its notes and three choices. It closes with one of the choice
// texts below; a tap outside counts as "later".
class UpdateDialog : public QWidget {
    Q_OBJECT
public:
    UpdateDialog(const UpdateInfo& info, const QString& language, QWidget* parent = nullptr);

    static inline const QString skipChoice = QStringLiteral("skip");
    static inline const QString laterChoice = QStringLiteral("later");
    static inline const QString updateChoice = QStringLiteral("update");

    // The short note of the language (else English), or none.
    static std::optional<QString> noteFor(const UpdateInfo& info, const QString& language);

    static constexpr int changesMaxWidth = 440;
    static constexpr int changesMaxHeight = 320;

private:
    QWidget* changesBox(const UpdateInfo& info, const QString& language);
    QPushButton* addChoice(class QHBoxLayout* row, const QString& text, const QString& choice, bool filled);
};
