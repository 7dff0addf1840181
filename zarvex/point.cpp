#include "zarvex/point.h"

#include "zarvex/playfield.h"

std::shared_ptr<Point> NewPoint() {
    auto point = std::make_shared<Point>();
    point->Width = 40;
    point->Height = 40;
    point->X = RandomBelow(kFieldWidth - point->Width);
    point->Y = RandomBelow(kFieldHeight - point->Height);
    point->Color = {0, 247, 124, 255};
    point->Shape = "circle";
    return point;
}

void Point::Tick(World& /*world*/) {}

void Point::Punch() {}
