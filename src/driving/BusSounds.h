// The bus's and the traffic's sounds, made in code and added to the engine's clips by name.
#pragma once

namespace driving {

// The engine speeds at which the diesel loops are made: "engine_idle" and "engine_load" at the low
// one, "engine_idle_high" and "engine_load_high" at the high one. Pitch = engine rpm / this.
inline constexpr double kEngineLowRpm = 650.0, kEngineHighRpm = 1500.0;

// Adds "engine_idle", "engine_load" and their high twins, "horn", "engine" (a car's hum),
// "squeal", "air_hiss", "reverse_beep", "indicator" and "impact"; the package's registration calls it.
void add_bus_sounds();

}  // namespace driving
