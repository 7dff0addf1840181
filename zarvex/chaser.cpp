#include "zarvex/chaser.h"

std::shared_ptr<Chaser> NewChaser() {
    auto chaser = std::make_shared<Chaser>();
    chaser->X = 1260;
    chaser->Y = 700;
    chaser->Width = 20;
    chaser->Height = 20;
    chaser->Color = {255, 145, 0, 255};
    chaser->Shape = "rectangle";
    chaser->Speed = 2;
    return chaser;
}

void Chaser::Tick(World& /*world*/) {}
