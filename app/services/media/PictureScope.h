#pragma once

#include <QObject>
#include <QPointer>

class PictureCaches;

// Holds the picture caches for every view below its host (the root view, or the application
// object for all of them): for views made too deep in a page to be handed them.
class PictureScope : public QObject {
    Q_OBJECT
public:
    // The scope is a child of `host` and lives as long as it; a null host means the application.
    // The caches outlive the scope.
    PictureScope(PictureCaches& caches, QObject* host);
    ~PictureScope() override;

    // The caches of the nearest scope above `context`; throws std::logic_error when none.
    static PictureCaches& of(const QObject* context);
    static PictureCaches* maybeOf(const QObject* context);

private:
    QPointer<PictureCaches> m_caches;
};
