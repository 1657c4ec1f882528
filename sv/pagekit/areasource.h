#pragma once

class Area;

// Whatever knows which area a page currently shows.
class AreaSource
{
public:
    virtual ~AreaSource() = default;
    // None when the page shows no area.
    virtual Area *area() const = 0;
};
