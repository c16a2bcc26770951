#pragma once

#include <QObject>

class QAbstractScrollArea;

// Home and End on a scroll area: to the top and to the bottom, as they do in a list. A key that
// a control inside already used (a text field moves its cursor) never gets here.
class EdgeKeys : public QObject {
    Q_OBJECT
public:
    static void install(QAbstractScrollArea* area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit EdgeKeys(QAbstractScrollArea* area);
    QAbstractScrollArea* m_area;
};
