#pragma once
// Says things to a person: the low room may, the high one refuses it.
