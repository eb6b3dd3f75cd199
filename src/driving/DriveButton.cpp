// One on-screen driving control: its action and whether it is held, for the scene data and the front end.
#include "driving/Driving.h"
#include "engine/data/Describe.h"

namespace driving {

namespace {
std::vector<DriveButton*> g_all;
}  // namespace

DriveButton::DriveButton() { g_all.push_back(this); }
DriveButton::~DriveButton() { std::erase(g_all, this); }
const std::vector<DriveButton*>& DriveButton::all() { return g_all; }

void DriveButton::describe(engine::Describe<DriveButton>& d) {
  d.field("action", &DriveButton::action).field("held", &DriveButton::held).field("value", &DriveButton::value);
}

}  // namespace driving
