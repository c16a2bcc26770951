#pragma once

#include <QPointer>
#include <QWidget>

class PlayerService;
class QLabel;
class QSlider;

// The crossfade length, 0 to 12 whole seconds, with its value ("Off", "5 s") at the end. A view
// over PlayerService that follows its notifications.
class CrossfadeSlider : public QWidget {
    Q_OBJECT
public:
    explicit CrossfadeSlider(PlayerService* player, QWidget* parent = nullptr);

    static constexpr int maxSeconds = 12;
    // "Off" for 0, else "{n} s".
    static QString valueText(const QObject* context, int seconds);

    QSlider* slider() const { return m_slider; }
    QLabel* valueLabel() const { return m_value; }

private:
    void refresh();

    QPointer<PlayerService> m_player;
    QSlider* m_slider;
    QLabel* m_value;
};
