#pragma once
// Writes numbered PDF objects (object i+1 is objects[i]) as a complete PDF
// file with a correct cross-reference table; `root` is the catalog's number.
#include <string>
#include <vector>

std::string SerializePdf(const std::vector<std::string>& objects, int root);
