#pragma once

#include <QObject>
#include <QPointer>

class TavixMusicApp;

// Sees every key press of the application before the focused widget and hands it to the root
// view's shortcuts. A press the shortcuts take goes no further.
class RootKeyFilter : public QObject {
    Q_OBJECT
public:
    explicit RootKeyFilter(TavixMusicApp* root);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<TavixMusicApp> m_root;
};
