#pragma once

#include <QList>
#include <QString>
#include <QWidget>

// The open-source licences of the libraries and fonts the program uses, each with its licence
// text as the distribution ships it.
class LicencesScreen : public QWidget {
    Q_OBJECT
public:
    struct Entry {
        QString name;
        // The resource with the licence text.
        QString resource;
    };
    static const QList<Entry>& entries();
    // The licence text of an entry; empty when it was not bundled.
    static QString licenceText(const Entry& entry);

    explicit LicencesScreen(QString appVersion, QWidget* parent = nullptr);
};
