#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>
#include <optional>

// The downloader's progress bar: the accent on a faint track, easing to each new value, or a
// running segment while the value is unknown.
class DownloadProgressBar : public QWidget {
public:
    DownloadProgressBar(int height, QWidget* parent = nullptr);

    void setAccent(const QColor& accent);
    // None: indeterminate.
    void setValue(std::optional<double> value);
    std::optional<double> target() const { return m_target; }
    double shown() const { return m_shown; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void followGate();

    QColor m_accent = Qt::white;
    std::optional<double> m_target;
    double m_shown = 0;
    QVariantAnimation m_ease;
    QVariantAnimation m_run;
};
