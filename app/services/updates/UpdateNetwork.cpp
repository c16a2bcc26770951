#include "services/updates/UpdateNetwork.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>

QNetworkAccessManager& UpdateNetwork::manager()
{
    static QPointer<QNetworkAccessManager> net;
    if (!net)
        net = new QNetworkAccessManager(QCoreApplication::instance());
    return *net;
}
