#pragma once

// The version of the suite, shown by every program and written into reports.
inline constexpr char suiteVersion[] = "1.5.0";
