#pragma once

#include "actions/app_context.h"
#include "support/document_fixture.h"
#include "support/fake_shell.h"

// A document fixture with a shell, as the menu flows see it.
template <class Base>
struct WithShell : Base {
    FakeShell shell;
    AppContext ctx{this->doc, shell, this->canvas};
};

using AppFixture = WithShell<DocumentFixture>;
using OpenAppFixture = WithShell<OpenProjectFixture>;
