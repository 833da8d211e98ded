# The words of the navigation pages (navigation.cmake).
set(chaptersHeading "Chapters")
set(manualTitle "Manual Kelvanta 2.7")
