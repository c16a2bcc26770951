#pragma once

#include <QWidget>

// Stand-in pages show nothing until their screens are built.
class StandInPage : public QWidget {
public:
    explicit StandInPage(QWidget* parent = nullptr) : QWidget(parent) { setAttribute(Qt::WA_NoSystemBackground); }
};
