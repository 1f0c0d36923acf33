// The settings profile: an INI file in the user's config directory, UTF-8,
// with the program's Japanese section and key names written readably.
#pragma once
