// The X legends of the X spaces and data kinds (Å and the degree sign as the single bytes 0xC5 and
// 0xB0 of the Windows Western code page, as the program stores and draws its texts).
#pragma once

namespace plotter::shell {

inline constexpr const char* kLegend2Theta = "2 Theta (deg.)";
inline constexpr const char* kLegendTimeOfFlight = "t.o.f. (microsec.)";
inline constexpr const char* kLegendEnergy = "Energy (Kev)";
inline constexpr const char* kLegendQ = "Q (\xC5-1)";
inline constexpr const char* kLegendD = "d (\xC5)";
inline constexpr const char* kLegendSinThetaOverLambda = "sin Theta / lambda (\xC5-1)";
inline constexpr const char* kLegendInverseD = "s = 1 / d (\xC5-1)";

}  // namespace plotter::shell
