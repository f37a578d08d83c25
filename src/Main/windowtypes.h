// The client's own window classes, made known to the toolkit's window factory once the toolkit
// has started (the toolkit additions cannot see the client).
#pragma once

void RenaiRegisterWindowTypes();
