#pragma once

// The performance tier that paces the views (position publishing, animations).
enum class PerfQuality { low = 0, balanced = 1, high = 2 };
