#pragma once

// Where the song search looks.
enum class SearchSource { youtube, spotify };
