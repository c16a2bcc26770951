#pragma once

#include <QList>
#include <QWidget>
#include <optional>

#include "services/updates/ReleaseNotes.h"
#include "widgets/kit/pages/PageGuard.h"

class BusySpinner;
class QVBoxLayout;

// The notes of every version, newest first: the built-in and cached notes at once, replaced by
// the hosted service's when they arrive. A pushed page; by default the program's own notes over
// a client of its own.
class ReleaseNotesScreen : public QWidget {
    Q_OBJECT
public:
    explicit ReleaseNotesScreen(ReleaseNotes::Sources sources, QWidget* parent = nullptr);

    // What the page shows; none while the spinner turns.
    const std::optional<QList<ReleaseNotes>>& shown() const { return m_shown; }
    // True once the hosted service's answer (or its failure) came back.
    bool remoteDone() const { return m_remoteDone; }

    static constexpr int maxListWidth = 720;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void startLoads();
    void present(const QList<ReleaseNotes>& notes);
    QWidget* card(const ReleaseNotes& entry, const QString& language, const QColor& accent);

    ReleaseNotes::Sources m_sources;
    std::optional<QList<ReleaseNotes>> m_shown;
    std::optional<PageGuard> m_guard;
    bool m_started = false;
    bool m_remoteDone = false;
    bool m_remoteShown = false;
    BusySpinner* m_spinner;
    QWidget* m_list;
    QVBoxLayout* m_cards;
};
