#pragma once
// A fresh program folder with the data module over its databases and scripted dialogs; statements
// run on the main database.
#include "qx/testing/ClientFixture.h"

using CommonFixture = qx::testing::ClientFixture;
