#pragma once
// The render module's kernel.
