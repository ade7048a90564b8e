// The list of systems that play, as a Markdown page (docs/systems.md): one
// table per family of the driver registry's type records (the records
// "drivers.xml" is written from), then the families that are registered
// with no record, whose subtypes, regions and options are learnt from their
// factories and drivers, and the subtypes a factory answers without a row.
#pragma once

#include <string>

// The whole page. The program's families must be registered (and the
// registry not otherwise filled). False, with the reason in `error`, when a
// family without records cannot be probed.
bool systems_list_markdown(std::string* page, std::string* error);
