#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

#include "widgets/shell/palette/CommandEntry.h"

// The palette's result rows, 56 high each: an icon by kind, the title and, when there is one,
// the subtitle. The selected row is tinted with the accent; the selection does not follow the
// mouse.
class CommandResultList : public QWidget {
    Q_OBJECT
public:
    explicit CommandResultList(QWidget* parent = nullptr);

    void setResults(const CommandList& results, int selected);
    void setAccent(const QColor& accent);
    std::function<void(int row)> onClick;

    static QString iconFor(CommandKind kind);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CommandList m_results;
    int m_selected = 0;
    QColor m_accent = Qt::white;
};
