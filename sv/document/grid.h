#pragma once

#include <QImage>

// Squared paper: white, light gray minor lines, gray major lines and a gray border.
class Grid : public QImage
{
public:
    Grid(int width, int height, int majorStep, int minorStep);
};
