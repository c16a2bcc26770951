#pragma once

#include <QWidget>
#include <optional>

class QProgressBar;

// "Downloading update…" with the download's fraction; the bar runs without a value while the
// length is unknown.
class UpdateProgressDialog : public QWidget {
    Q_OBJECT
public:
    explicit UpdateProgressDialog(const QString& language, QWidget* parent = nullptr);

    void setFraction(std::optional<double> fraction);
    std::optional<double> fraction() const { return m_fraction; }
    QProgressBar* bar() const { return m_bar; }

private:
    QProgressBar* m_bar;
    std::optional<double> m_fraction;
};
