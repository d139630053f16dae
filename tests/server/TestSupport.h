// Shared pieces of the server tests: the dictionary built with the server (loaded once), a small
// dictionary for hand-made boards, and the scoring tables restated from the rules for independent checks.
#pragma once
#include <string>
#include <vector>

#include "server/Board.h"
#include "server/Dictionary.h"

const MyDictionary& BuiltDictionary();
// Letter values by 'A'..'Z', as the rules' digit string gives them (0 standing for 10).
int RuleLetterValue(char capital);
int RuleLengthBonus(size_t length);
// The square alphabet of paths.
const std::string& RuleSquareAlphabet();
