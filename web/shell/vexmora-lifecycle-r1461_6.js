/* Life cycle of the rekordbox XML source; its content arrives with the home and onboarding screens. Loaded by the presentation chain. */
