#pragma once
// Puppet and sprite resources (built by the resource library's default
// factory) read their files through contents this library builds.
// RegisterAnimationResources makes every puppet and sprite resource do so;
// call it once at start-up, before any loads. Until then both kinds refuse
// their files.
void RegisterAnimationResources();
