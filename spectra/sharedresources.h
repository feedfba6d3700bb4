#pragma once

// Registers the resource bundle shared by all programs (":/library-sources.json",
// ":/chemistry.csv", icons, templates, translations). Safe to call repeatedly
// and from any thread; readers of resources in this library call it themselves.
void initSharedResources();
